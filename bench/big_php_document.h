// The big document the main-window benchmarks load: PHP with HTML around it, the program's
// daily fare, in lines of a few dozen bytes, KLV_BENCH_MB megabytes of it (1024 when
// unset). Also the seconds since a steady-clock point, which their lines report; and the
// PHP of a package's sources put one after another again and again (RepeatedSources).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace klv::bench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point T0) { return std::chrono::duration<double>(Clock::now() - T0).count(); }

// Writes FOLDER/big.php and gives its path; SIZE gets its size in bytes.
inline std::string MakeDocument(const std::string& Folder, int64_t& Size) {
  const char* Mb = std::getenv("KLV_BENCH_MB");
  const int64_t Want = int64_t(Mb ? std::atoi(Mb) : 1024) << 20;
  const std::string Name = Folder + "/big.php";
  std::ofstream Out(Name, std::ios::binary);
  std::string Piece;
  for (int I = 0; I < 500; ++I)
    Piece += "<?php function f" + std::to_string(I) + "($a) { return $a[" + std::to_string(I) +
             "] . \"x\"; } ?>\r\n<div class=\"row\">" + std::to_string(I) + "</div>\r\n";
  for (Size = 0; Size < Want; Size += int64_t(Piece.size())) Out << Piece;
  return Name;
}

// A package of PHP sources as a project ships them, made up here (no download): files of
// classes with properties, constants and methods, functions outside them, doc comments
// and comments that name classes and functions, strings holding braces (some unmatched, in a method now and then,
// as a template's or a JSON text's do), closures, includes and HTML between the PHP, in
// lines of CR LF. The same package every time (its names fixed), about PackageBytes long.
inline std::string SourcesPackage(size_t PackageBytes = size_t{1} << 20) {
  uint32_t Seed = 12345;
  const auto Next = [&Seed](uint32_t Below) {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % Below;
  };
  static const char* const kWords[] = {"post",  "term",  "user",    "meta", "query",   "cache",   "option", "theme",
                                       "block", "style", "comment", "site", "network", "request", "rest",   "image"};
  const auto Word = [&] { return std::string(kWords[Next(16)]); };
  std::string P;
  for (int File = 0; P.size() < PackageBytes; ++File) {
    const std::string F = std::to_string(File);
    const std::string Class = "WP_" + Word() + "_" + Word() + "_" + F;
    P += "<?php\r\n/**\r\n * " + Class + " class: the " + Word() + " API.\r\n *\r\n * @package WordPress\r\n";
    P += " * @since 4." + std::to_string(Next(9)) + ".0\r\n * @see function get_" + Word() + "()\r\n */\r\n\r\n";
    P += "require_once ABSPATH . 'wp-includes/class-" + Word() + "-" + F + ".php';\r\n";
    P += "define( '" + Word() + "_VERSION_" + F + "', '1." + std::to_string(Next(20)) + "' );\r\n\r\n";
    // Functions outside any class.
    for (int K = 0, N = 2 + int(Next(4)); K < N; ++K) {
      const std::string Fn = Word() + "_" + Word() + "_" + std::to_string(Next(40));
      P += "/**\r\n * Retrieves the " + Word() + " for a function's caller.\r\n *\r\n * @param int $id The ID.\r\n";
      P += " * @return array|false\r\n */\r\nfunction " + Fn + "( $id, $args = array() ) {\r\n";
      P += "\tglobal $wpdb;\r\n\t$defaults = array( 'fields' => 'all', 'number' => " + std::to_string(Next(50)) +
           " );\r\n";
      P +=
          "\t$args     = wp_parse_args( $args, $defaults );\r\n\tif ( empty( $id ) ) {\r\n\t\treturn false;\r\n\t}\r\n";
      P += "\t$key = \"{$id}:" + Word() + "\";\r\n\t$found = wp_cache_get( $key, '" + Word() + "' );\r\n";
      P += "\tforeach ( (array) $found as $i => $item ) {\r\n\t\t$item->name = sprintf( '%s-%d', $item->name, $i "
           ");\r\n\t}\r\n";
      P += "\treturn apply_filters( '" + Fn + "', $found, $args );\r\n}\r\n\r\n";
    }
    // A class (a few files hold two).
    for (int C = 0, NC = Next(4) == 0 ? 2 : 1; C < NC; ++C) {
      const std::string Name = C == 0 ? Class : Class + "_Item";
      P += "/**\r\n * Core class used to manage " + Word() + "s.\r\n */\r\n#[AllowDynamicProperties]\r\n";
      P += "class " + Name + (Next(2) ? " extends WP_" + Word() : "") + " {\r\n";
      P += "\tconst " + Word() + "_KEY = '" + Word() + "';\r\n";
      for (int K = 0, N = 2 + int(Next(5)); K < N; ++K)
        P += "\t/**\r\n\t * @var string\r\n\t */\r\n\tpublic $" + Word() + "_" + std::to_string(K) + " = '';\r\n";
      P += "\tvar $" + Word() + "s = array();\r\n\tprivate static $instance = null;\r\n\r\n";
      for (int M = 0, N = 3 + int(Next(8)); M < N; ++M) {
        const std::string Method = (M == 0 ? std::string("__construct") : "get_" + Word() + "_" + std::to_string(M));
        P += "\t/**\r\n\t * Gets the " + Word() + ". Called by function " + Method + "().\r\n\t */\r\n";
        P += "\tpublic function " + Method + "( $" + Word() + " = null ) {\r\n";
        P += "\t\tif ( null === $this->" + Word() + "s ) {\r\n\t\t\t$this->" + Word() + "s = array();\r\n\t\t}\r\n";
        switch (Next(200) == 0 ? 6 : Next(6)) {
          case 0:  // an opening brace in a string, closed in another
            P += "\t\t$json = '{' . wp_json_encode( $this->" + Word() + "s ) . '}';\r\n";
            break;
          case 1:  // a closure
            P += "\t\t$sorted = array_map( function( $a ) { return $a->ID; }, $this->" + Word() + "s );\r\n";
            break;
          case 2:  // a template string
            P += "\t\t$css = \"{$this->" + Word() + "s} { color: red; }\";\r\n";
            break;
          case 3:  // a comment naming a class
            P += "\t\t// The class of the " + Word() + " is set by its factory.\r\n";
            break;
          case 6:  // an opening brace no closing one matches, as a pattern or a parser's test has
            P += "\t\tif ( false !== strpos( $this->" + Word() + "s, '{' ) ) {\r\n\t\t\treturn null;\r\n\t\t}\r\n";
            break;
          default: P += "\t\t$result = $this->" + Word() + "s[ $" + Word() + " ] ?? null;\r\n";
        }
        P += "\t\treturn $this->" + Word() + "s;\r\n\t}\r\n\r\n";
      }
      P += "}\r\n\r\n";
    }
    // HTML between the PHP, as a template's.
    if (Next(3) == 0) {
      P += "?>\r\n<div class=\"wrap\">\r\n\t<h1><?php echo esc_html( $title ); ?></h1>\r\n";
      P += "\t<a href=\"edit.php?post_type=" + Word() + "\"><img src=\"images/" + Word() + ".png\" /></a>\r\n";
      P += "</div>\r\n<?php\r\n";
    }
  }
  return P;
}

// The package above again and again, up to Mb megabytes (a package's PHP files put one
// after another, as in the comparison with the peers on real sources).
inline std::string RepeatedSources(int Mb) {
  const std::string Package = SourcesPackage();
  const size_t Want = size_t(Mb) << 20;
  std::string T;
  T.reserve(Want + Package.size());
  while (T.size() < Want) T += Package;
  return T;
}

// Writes RepeatedSources(Mb) to FOLDER/sourcesMB.php and gives its path.
inline std::string MakeRepeatedSources(const std::string& Folder, int Mb) {
  const std::string Name = Folder + "/sources" + std::to_string(Mb) + ".php";
  std::ofstream(Name, std::ios::binary) << RepeatedSources(Mb);
  return Name;
}

}  // namespace klv::bench
