// The virtual camera's records of the traffic it has seen. Tests read them; a long-running
// camsim must not grow with them, so each keeps only its newest entries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace sim {

// Appends to a record that keeps at least the newest `limit` entries and never more than
// twice that: the oldest are dropped in one go when it is full, so appending stays cheap.
template <typename T, typename It>
void AppendKeepingNewest(std::vector<T>& record, It first, It last, std::size_t limit) {
    record.insert(record.end(), first, last);
    if (record.size() >= 2 * limit) {
        record.erase(record.begin(),
                     record.end() - static_cast<std::ptrdiff_t>(std::min(limit, record.size())));
    }
}

template <typename T>
void AppendKeepingNewest(std::vector<T>& record, const T& entry, std::size_t limit) {
    AppendKeepingNewest(record, &entry, &entry + 1, limit);
}

}  // namespace sim
