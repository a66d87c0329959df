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
