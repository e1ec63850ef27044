// Where the daily event's steps write in the start-up banner's blue box:
// every step's messages start in one column, and each step has its rows.
#pragma once

namespace vossik {

inline constexpr int kProgressColumn = 15;
// The countdown: its progress line and its result.
inline constexpr int kCountdownRow = 9;
inline constexpr int kCountdownResultRow = 10;
// The notice files: the ANSI file's path and the plain file's, each after
// its label, from kNoticePathColumn.
inline constexpr int kNoticeAnsRow = 11;
inline constexpr int kNoticeBbsRow = 12;
inline constexpr int kNoticePathColumn = 30;
// The search for new members: its progress line and its result.
inline constexpr int kNewMembersRow = 13;
inline constexpr int kNewMembersResultRow = 14;

}  // namespace vossik
