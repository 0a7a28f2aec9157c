#!/usr/bin/env python3
"""Writes a mixed text (HTML, PHP, CSS, Russian prose) in Windows-1251 for the regular-
expression comparisons: make_regex_text.py OUTPUT MEGABYTES [SEED]."""
import random
import sys

WORDS_EN = ("the quick brown fox jumps over lazy dog error warning index value name "
            "title class style script function return array string number object "
            "session cookie request response header footer content wrapper").split()
WORDS_RU = ("привет мир текст редактор строка поиск замена файл папка документ "
            "страница ошибка значение функция переменная массив сайт разработчик "
            "шаблон стиль таблица запрос ответ сервер клиент").split()
TAGS = "div span p a li ul table tr td h1 h2 em strong".split()


def line(rng):
    kind = rng.randrange(10)
    if kind < 3:
        tag = rng.choice(TAGS)
        cls = rng.choice(WORDS_EN)
        text = " ".join(rng.choice(WORDS_EN + WORDS_RU) for _ in range(rng.randrange(1, 8)))
        href = ' href="http://example.com/%s/%d.html"' % (rng.choice(WORDS_EN), rng.randrange(1000)) if tag == "a" else ""
        return '  <%s class="%s"%s>%s</%s>' % (tag, cls, href, text, tag)
    if kind < 5:
        var = rng.choice(WORDS_EN)
        return rng.choice([
            '<?php echo $%s[%d]; ?>' % (var, rng.randrange(100)),
            '    $%s = "%s";' % (var, rng.choice(WORDS_RU)),
            '    if ($%s == %d) { return %s(); }' % (var, rng.randrange(50), rng.choice(WORDS_EN)),
            '    // %s %s' % (rng.choice(WORDS_EN), rng.choice(WORDS_EN)),
            '    function %s_%s($a, $b) {' % (rng.choice(WORDS_EN), rng.choice(WORDS_EN)),
        ])
    if kind < 6:
        return '  .%s { color: #%06x; margin: %dpx %dpx; }' % (
            rng.choice(WORDS_EN), rng.randrange(1 << 24), rng.randrange(40), rng.randrange(40))
    if kind < 9:
        words = [rng.choice(WORDS_RU) for _ in range(rng.randrange(3, 14))]
        if rng.randrange(4) == 0:
            words[0] = words[0].capitalize()
        if rng.randrange(6) == 0:
            words.append(words[-1])  # a doubled word now and then
        return " ".join(words) + rng.choice([".", ",", "!", "?", ""])
    return "%d.%d.%d.%d - - [%02d/Dec/2026] \"GET /%s HTTP/1.1\" %d" % (
        rng.randrange(256), rng.randrange(256), rng.randrange(256), rng.randrange(256),
        rng.randrange(1, 29), rng.choice(WORDS_EN), rng.choice([200, 404, 500]))


def main():
    out, megabytes = sys.argv[1], float(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1251)
    target = int(megabytes * 1024 * 1024)
    size = 0
    with open(out, "wb") as f:
        chunk = []
        while size < target:
            data = (line(rng) + rng.choice(["\n", "\n", "\r\n"])).encode("cp1251")
            chunk.append(data)
            size += len(data)
            if len(chunk) >= 4096:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))


if __name__ == "__main__":
    main()
