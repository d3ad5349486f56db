#pragma once
// The setup dialog's schema: every binding of its pages, one row each, with
// the row's place in the dialog's two walks, the load of every control (Les)
// and the save of every control (Skriv). Each page adds its own rows; the two
// walks are derived from their places. The settings file keeps its keys in the
// order they were first written, so the save walk decides the bytes of a new
// file: the places keep the order the suite's files have always had.
//
// A walk goes by step, then by part; rows of the same place keep the order of
// the schema (the pages add their rows in the order of their tabs). Step 0:
// the row is not in that walk (a control loaded from one key and saved to
// another has a row for each).
//
//   load walk                          save walk
//    1 System: configuration server     1 System: configuration server
//    2 Firma                            2 Avdeling
//    3 Avdeling                         3 Arbeid
//    4 Arbeid                           4 Firma: the company fields
//    5 Utskrift                         5 Utskrift
//    6 System: internet and intranet    6 System: internet and intranet
//    7 Mapper                           7 Mapper: report to documents folders
//    8 Diverse                          8 Firma: the user fields
//    9 System: the main server          9 Mapper: sync to PDF folders
//   10 Regnskap                        10 Diverse: field captions; System: main server
//   11 Faktura                         11 Regnskap
//   12 Databaser: the article texts    12 Diverse: the programs
//   13 Tekster                         13 Faktura
//   14 Databaser: the database fields  14 Databaser: the article texts
//   15 System: the e-mail option       15 Tekster
//                                      16 Databaser: the database fields
//                                      17 System: the e-mail option

#include "setup/bindings.h"

#include <vector>

namespace binding {

struct Place {
    int step = 0;
    int part = 0;
};

struct Row {
    Binding binding;
    Place load;
    Place save;
};

using Schema = std::vector<Row>;

// The bindings of the rows with a place in the walk, in the walk's order.
Group LoadWalk(const Schema& schema);
Group SaveWalk(const Schema& schema);

} // namespace binding
