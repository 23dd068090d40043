// Decoded text against the text that was sent: the edit distance and the word gaps lost, for the
// decoding tests and the accuracy tool. Header only, like keyed_band.hpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace koral::test {

// Levenshtein distance: insertions, deletions and substitutions of one character each.
inline std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

struct WordGaps {
  std::size_t sent = 0;  // spaces of the sent text that the decoded text covers
  std::size_t lost = 0;  // of these, the ones not matched by a decoded space
};

// Aligns the decoded text with the part of the sent text it covers (sent characters before and
// after that part cost nothing) and counts the word gaps of that part, and those lost.
inline WordGaps word_gaps(std::string_view sent, std::string_view decoded) {
  const std::size_t n = sent.size();
  const std::size_t m = decoded.size();
  // cost[i][j]: decoded[0..j) against sent[..i), free to start anywhere in sent.
  std::vector<std::vector<std::size_t>> cost(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t j = 0; j <= m; ++j) cost[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    cost[i][0] = 0;
    for (std::size_t j = 1; j <= m; ++j) {
      cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1,
                             cost[i - 1][j - 1] + (sent[i - 1] == decoded[j - 1] ? 0 : 1)});
    }
  }
  std::size_t i = 0;
  for (std::size_t k = 1; k <= n; ++k) {
    if (cost[k][m] < cost[i][m]) i = k;  // free to end anywhere in sent
  }
  std::size_t j = m;
  WordGaps gaps;
  while (i > 0 && j > 0) {
    const std::size_t here = cost[i][j];
    const bool gap = sent[i - 1] == ' ';
    if (here == cost[i - 1][j - 1] + (sent[i - 1] == decoded[j - 1] ? 0 : 1)) {
      gaps.sent += gap ? 1 : 0;
      gaps.lost += gap && decoded[j - 1] != ' ' ? 1 : 0;
      --i;
      --j;
    } else if (here == cost[i - 1][j] + 1) {
      gaps.sent += gap ? 1 : 0;
      gaps.lost += gap ? 1 : 0;
      --i;
    } else {
      --j;
    }
  }
  return gaps;
}

}  // namespace koral::test
