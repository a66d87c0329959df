// The lookup index of a column against a plain multimap of the same
// changes: the same rows for every value and the same largest value,
// whatever the mix of whole numbers, fractions, large numbers and -0.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

#include "platform/dbase/IndexCache.h"

using plat::dbf::ColumnIndex;

namespace {

using Model = std::multimap<double, uint32_t>;

std::vector<uint32_t> rowsOf(const Model& model, double key)
{
    std::vector<uint32_t> rows;
    auto [from, to] = model.equal_range(key);
    for (auto it = from; it != to; ++it)
        rows.push_back(it->second);
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<uint32_t> rowsOf(const ColumnIndex& index, double key)
{
    std::vector<uint32_t> rows{12345}; // find replaces what was there
    index.find(key, rows);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void expectSame(const ColumnIndex& index, const Model& model, const std::vector<double>& keys)
{
    for (double key : keys) {
        ASSERT_EQ(rowsOf(index, key), rowsOf(model, key)) << "value " << key;
    }
    double max = -1;
    ASSERT_EQ(index.maximum(max), !model.empty());
    if (!model.empty()) {
        ASSERT_EQ(max, model.rbegin()->first);
    }
}

} // namespace

TEST(DbColumnIndex, FindsWhatAMultimapOfTheSameChangesFinds)
{
    const std::vector<double> keys = {1,           2,           3,          7,           0,
                                      -0.0,        -1,          1.5,        -2.25,       2147483647.0,
                                      -2147483648.0, 2147483648.0, -2147483649.0, 3e9,    1e300,
                                      731000,      731001,      4294967296.0};
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        ColumnIndex index;
        Model model;
        // A pass: rows in order, values mostly rising (IDs), some out of
        // order and repeated.
        uint32_t rows = 200 + random() % 300;
        for (uint32_t row = 0; row < rows; ++row) {
            double key = random() % 4 == 0 ? keys[random() % keys.size()] : double(row / 2 + 1);
            index.add(key, row);
            model.emplace(key, row);
        }
        index.finish();
        std::vector<double> probes = keys;
        for (uint32_t k = 0; k <= rows / 2 + 2; ++k)
            probes.push_back(double(k));
        expectSame(index, model, probes);
        // Then writes: deletes, updates (same or other value), appends.
        for (int step = 0; step < 3000; ++step) {
            int what = int(random() % 4);
            if (what == 0 && !model.empty()) {
                auto it = std::next(model.begin(), long(random() % model.size()));
                index.erase(it->first, it->second);
                model.erase(it);
            } else if (what == 1 && !model.empty()) {
                auto it = std::next(model.begin(), long(random() % model.size()));
                double before = it->first;
                uint32_t row = it->second;
                double after = random() % 2 ? before : keys[random() % keys.size()];
                index.erase(before, row);
                model.erase(it);
                index.insert(after, row);
                model.emplace(after, row);
            } else {
                double key = random() % 3 == 0 ? keys[random() % keys.size()] : double(rows / 2 + 2 + step);
                index.insert(key, rows);
                model.emplace(key, rows);
                probes.push_back(key);
                ++rows;
            }
            if (step % 100 == 0)
                expectSame(index, model, probes);
        }
        expectSame(index, model, probes);
        // Everything removed: nothing is found and there is no largest value.
        while (!model.empty()) {
            index.erase(model.begin()->first, model.begin()->second);
            model.erase(model.begin());
        }
        expectSame(index, model, probes);
    }
}

TEST(DbColumnIndex, IdsOneAfterAnotherAreFoundWithTheirRepeatsGapsAndRemovals)
{
    // IDs 1..n in rows 0..n-1 as the program writes them (a deleted row is
    // left out of the pass), then changed so that a value no longer stands
    // at its distance from the first one, or stands there and before it.
    struct Case {
        const char* what;
        int32_t first;                         // ID of row 0
        std::vector<uint32_t> deleted;         // rows left out of the pass
        std::vector<std::pair<double, uint32_t>> added; // after the pass
        std::vector<std::pair<double, uint32_t>> removed;
    } cases[] = {
        {"one after another", 1, {}, {}, {}},
        {"from a large negative number", -2147483647, {}, {}, {}},
        {"up to the largest integer", 2147483647 - 299, {}, {}, {}},
        {"repeated values", 1, {}, {{5, 400}, {5, 401}, {1, 402}, {300, 403}, {150, 404}}, {}},
        {"values removed", 1, {}, {}, {{1, 0}, {7, 6}, {8, 7}, {300, 299}}},
        {"repeats of removed values", 1, {}, {{7, 400}, {0, 401}, {-1, 402}}, {{7, 6}, {20, 19}}},
        {"gaps", 1, {9, 10, 100}, {}, {}},
        {"a gap, then a repeated value", 1, {9}, {{13, 400}, {200, 401}, {200, 402}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColumnIndex index;
        Model model;
        for (uint32_t row = 0; row < 300; ++row) {
            double key = double(int64_t(c.first) + row);
            if (std::find(c.deleted.begin(), c.deleted.end(), row) != c.deleted.end())
                continue;
            index.add(key, row);
            model.emplace(key, row);
        }
        index.finish();
        for (auto [key, row] : c.added) {
            index.insert(key, row);
            model.emplace(key, row);
        }
        for (auto [key, row] : c.removed) {
            index.erase(key, row);
            auto [from, to] = model.equal_range(key);
            for (auto it = from; it != to; ++it)
                if (it->second == row) {
                    model.erase(it);
                    break;
                }
        }
        std::vector<double> probes;
        for (int64_t k = int64_t(c.first) - 3; k < int64_t(c.first) + 305 && k <= 2147483647; ++k)
            probes.push_back(double(k));
        for (double k : {-1.0, 0.0, 1.0, 5.0, 7.0, 150.0, 300.0, -2147483648.0, 2147483647.0})
            probes.push_back(k);
        expectSame(index, model, probes);
    }
}

TEST(DbColumnIndex, ZeroAndMinusZeroAreOneValue)
{
    ColumnIndex index;
    index.add(0.0, 1);
    index.add(-0.0, 2);
    index.finish();
    EXPECT_EQ(rowsOf(index, 0.0), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(rowsOf(index, -0.0), (std::vector<uint32_t>{1, 2}));
}

TEST(DbColumnIndex, WholeNumbersTakeEightBytesARow)
{
    ColumnIndex index;
    index.reserve(100000);
    for (uint32_t row = 0; row < 100000; ++row)
        index.add(double(row + 1), row);
    index.finish();
    EXPECT_LE(index.bytes(), 8u * 100000);
}
