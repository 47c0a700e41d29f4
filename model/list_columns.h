// The column edges of the Tracks window's list, which every section keeps
// for itself (Section::listColumns): E0 the loop cell's left, E1 the
// outputs column's right, E1..E8 the seven setting columns, E8..E9 the
// levels, E9 the bars area's left, E10 the window's right edge, E11 spare.
#pragma once
#include <cstdint>

constexpr int kListColumnCount = 12;
// Edges lie within 0..kListColumnLimit (a window never gets wider).
constexpr int16_t kListColumnLimit = 8000;
// The edges of a section that has none of its own.
extern const int16_t kDefaultListColumns[kListColumnCount];

// The edges in use: the current section's, which the preferences keep
// between runs and a new section starts from.
extern int16_t gListColumnPositions[kListColumnCount];

// Brings edges read from a song into range and into order (E0..E10 never
// decrease); true when they were already so.
bool BoundListColumns(int16_t edges[kListColumnCount]);
