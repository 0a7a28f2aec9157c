#!/usr/bin/env python3
"""make_highlight_text.py OUT [MB]: writes a mixed HTML document of about MB megabytes
(default 20): HTML with <style>, <script> and <?php ... ?> blocks, comments, references
and Russian text, encoded in Windows-1251 with CR LF line breaks. Deterministic."""
import random
import sys

out = sys.argv[1]
size = int(float(sys.argv[2]) * 1_000_000) if len(sys.argv) > 2 else 20_000_000
rnd = random.Random(12)

russian = ("Съешь же ещё этих мягких французских булок да выпей чаю. Широкая электрификация южных "
           "губерний даст мощный толчок подъёму сельского хозяйства.").split()
english = "the quick brown fox jumps over the lazy dog while seven wizards box".split()

def words(n):
    return " ".join(rnd.choice(russian if rnd.random() < 0.6 else english) for _ in range(n))

def block(i):
    k = i % 6
    if k == 0:
        return [
            '<div class="item" id="n%d">' % i,
            '  <h2>%s</h2>' % words(4),
            '  <p>%s &amp; %s &copy; 2001 &#169;</p>' % (words(12), words(6)),
            '  <a href="page%d.html" title=\'%s\'>%s</a><br>' % (i, words(3), words(2)),
            '</div>',
        ]
    if k == 1:
        return [
            '<style type="text/css">',
            '/* %s */' % words(5),
            'body, td { font-family: Tahoma, Verdana, sans-serif; font-size: 8pt; color: #000099 }',
            '.item%d { margin: 0 %dpx; background-color: #fafafa; border: 1px solid #ccc }' % (i, i % 40),
            '</style>',
        ]
    if k == 2:
        return [
            '<script type="text/javascript">',
            '// %s' % words(4),
            'function show%d(x) {' % i,
            '  var s = "%s" + x; /* note */' % words(3),
            '  for (var j = 0; j < %d; j++) { document.write(s.substring(0, j)); }' % (i % 50),
            '  return 0x1F + 1.5;',
            '}',
            '</script>',
        ]
    if k == 3:
        return [
            '<?php',
            '  // %s' % words(3),
            '  $title = "%s $name";' % words(4),
            '  for ($i = 0; $i < %d; $i++) { echo htmlspecialchars($rows[$i]); }' % (i % 30),
            '  if (isset($_GET[\'page\'])) { include "page.inc"; } # done',
            '?>',
        ]
    if k == 4:
        return [
            '<!-- %s' % words(6),
            '     %s -->' % words(5),
            '<table border="0" cellpadding="2"><tr><td bgcolor=#ffffff>%s</td></tr></table>' % words(8),
        ]
    return [
        '<ul>',
        '  <li><b>%s</b> %s</li>' % (words(2), words(10)),
        '  <li><i>%s</i> &laquo;%s&raquo;</li>' % (words(2), words(7)),
        '</ul>',
        '<form action="send.php" method="post"><input type="text" name="q%d" value="%s"></form>' % (i, words(2)),
    ]

parts = ['<html>', '<head><title>%s</title></head>' % words(3), '<body>']
total = sum(len(p) + 2 for p in parts)
i = 0
while total < size:
    for line in block(i):
        parts.append(line)
        total += len(line.encode('cp1251')) + 2
    i += 1
parts += ['</body>', '</html>']
with open(out, 'wb') as f:
    f.write('\r\n'.join(parts).encode('cp1251'))
