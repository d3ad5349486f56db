/*
 * Turns the one list of rows into a load order and a save order, by sorting on the Place member
 * the caller picks. A row whose step there is not positive is left out of that direction.
 */
#include "setup/schema.h"

#include <algorithm>

namespace binding {

namespace {

Group walk(const Schema& schema, Place Row::*place)
{
    std::vector<const Row*> rows;
    for (const Row& row : schema)
        if ((row.*place).step > 0)
            rows.push_back(&row);
    // Stable, so that rows with equal places keep their schema order: {3}, {3, 1}, {3, 2} run in
    // that sequence, ties as listed.
    std::stable_sort(rows.begin(), rows.end(), [place](const Row* a, const Row* b) {
        const Place& p = a->*place;
        const Place& q = b->*place;
        return p.step != q.step ? p.step < q.step : p.part < q.part;
    });
    Group out;
    out.reserve(rows.size());
    for (const Row* row : rows)
        out.push_back(row->binding);
    return out;
}

} // namespace

Group LoadWalk(const Schema& schema) { return walk(schema, &Row::load); }

Group SaveWalk(const Schema& schema) { return walk(schema, &Row::save); }

} // namespace binding
