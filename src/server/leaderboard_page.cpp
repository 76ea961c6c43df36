/*
 * Builds the leaderboard web page as one string: a fixed head with its styles, then a table row
 * for each entry or a notice when there are none, then the closing tags. The entries are taken in
 * the order given, and their place becomes the rank shown. Names come from players, so they pass
 * through Html before they enter the markup.
 */
#include <string>
#include <vector>

#include "server/leaderboard.h"

namespace bv::server {
namespace {

// Replaces the characters that HTML gives a meaning, so "<b>" becomes "&lt;b&gt;" and shows as
// text. One pass over the input keeps the "&" of an escape from being escaped again. Going byte by
// byte does not harm UTF-8, whose multi-byte characters hold no ASCII bytes.
std::string Html(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Leaves main, body and html open for RenderLeaderboardPage to close. The class names in the
// styles must match those in the rows it writes; nth-child(-n+3) picks rows 1 to 3.
constexpr const char* kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Brawlvane leaderboard</title>
<style>
*{box-sizing:border-box}
body{margin:0;min-height:100vh;font-family:"DejaVu Sans",Verdana,sans-serif;color:#f2efe6;
background:linear-gradient(#1f2b4f,#3d4f7c 60%,#c77b5a)}
main{max-width:640px;margin:0 auto;padding:24px 12px 40px}
h1{margin:0 0 4px;color:#ffd35a;font-size:clamp(28px,7vw,44px);text-shadow:0 2px 0 #0006}
p.sub{margin:0 0 18px;opacity:.8;font-size:15px}
table{width:100%;border-collapse:collapse;background:#0f1424c0;border-radius:14px;overflow:hidden}
th,td{padding:10px 12px;text-align:left;font-size:clamp(15px,4vw,19px)}
th{background:#0f1424;color:#ffd35a;font-size:13px;text-transform:uppercase;letter-spacing:.08em}
tr.entry:nth-child(even){background:#ffffff0d}
td.rank{width:3.5em;font-weight:bold;color:#ffd35a}
td.name{overflow-wrap:anywhere}
td.score,th.score{text-align:right;font-variant-numeric:tabular-nums;font-weight:bold}
tr.entry:nth-child(-n+3) td.rank{font-size:1.15em}
p.empty{padding:24px;text-align:center;background:#0f1424c0;border-radius:14px}
</style>
</head>
<body>
<main>
<h1>Leaderboard</h1>
<p class="sub">The best Brawlvane fighters: top 100 by score.</p>
)";

}  // namespace

std::string RenderLeaderboardPage(const std::vector<LeaderboardEntry>& entries) {
  std::string out = kHead;
  if (entries.empty()) {
    out += "<p class=\"empty\">No scores yet. Be the first!</p>\n";
  } else {
    out +=
        "<table id=\"scores\">\n<thead><tr><th>#</th><th>Name</th><th "
        "class=\"score\">Score</th></tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < entries.size(); ++i)
      out += "<tr class=\"entry\"><td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"name\">" +
             Html(entries[i].name) + "</td><td class=\"score\">" + std::to_string(entries[i].score) +
             "</td></tr>\n";
    out += "</tbody>\n</table>\n";
  }
  out += "</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace bv::server
