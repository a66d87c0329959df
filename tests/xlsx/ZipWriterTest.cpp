// Archives written entry by entry, read back with libzip: every entry's
// bytes, whatever the pieces they were given in, into a string or a file.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "TempFolder.h"
#include "XlsxReader.h"
#include "platform/xlsx/ZipWriter.h"

using namespace xlsxtest;
using plat::ZipWriter;

namespace {

// Bytes that deflate cannot shrink much, so that an entry passes through
// the writer's buffers several times.
std::string noise(size_t size)
{
    // The top byte of each step of a linear congruential sequence gives bytes that compress
    // poorly. A fixed seed keeps them the same on every run.
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// The entries cover a tiny part, an empty entry, a non-ASCII name with a long compressible body,
// and incompressible noise.
const Parts Entries = {
    {"[Content_Types].xml", "<Types/>"},
    {"empty", ""},
    {"xl/worksheets/лист.xml", std::string(300000, 'a') + "<row/>"},
    {"noise.bin", noise(200000)},
};

// Writes the entries, each in pieces of `piece` bytes.
bool writeEntries(ZipWriter& zip, size_t piece)
{
    // Stops at the first call that fails, so the caller sees false and can read the writer's
    // error.
    for (const auto& [name, data] : Entries) {
        if (!zip.beginEntry(name))
            return false;
        for (size_t at = 0; at < data.size(); at += piece)
            if (!zip.write(std::string_view(data).substr(at, piece)))
                return false;
        if (!zip.endEntry())
            return false;
    }
    return zip.finish();
}

// A destination that accepts appends until `room` bytes are used, then fails with ENOSPC. replace
// always succeeds, so only appends run out.
class FailingSink : public ZipWriter::Sink {
public:
    explicit FailingSink(size_t room) : m_room(room) {}
    bool append(const char*, size_t size) override
    {
        // A whole append is refused when it does not fit, and nothing of it is counted.
        if (size > m_room) {
            errno = ENOSPC;
            return false;
        }
        m_room -= size;
        return true;
    }
    bool replace(uint64_t, const char*, size_t) override { return true; }

private:
    size_t m_room;
};

} // namespace

TEST(ZipWriter, EntriesReadBackAsTheyWereWrittenFromAStringOrAFile)
{
    testsupport::TempFolder folder("sonaris-zip");
    // 1 << 30 hands each entry over in one piece. 7 splits entries into many tiny pieces, and
    // 70000 into pieces larger than an ordinary buffer.
    for (size_t piece : {size_t(1) << 30, size_t(7), size_t(70000)}) {
        SCOPED_TRACE(piece);
        std::string bytes;
        plat::StringZipSink toString(bytes);
        ZipWriter inMemory(toString);
        ASSERT_TRUE(writeEntries(inMemory, piece)) << inMemory.error();
        const std::string fromString = folder.file("string.zip");
        {
            std::FILE* f = std::fopen(fromString.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        // The piece size is part of the name, because O_EXCL below refuses a file that already
        // exists.
        const std::string fromFile = folder.file("file" + std::to_string(piece) + ".zip");
        const int fd = ::open(fromFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        plat::FileZipSink toFile(fd);
        ZipWriter onDisk(toFile);
        ASSERT_TRUE(writeEntries(onDisk, piece)) << onDisk.error();
        ::close(fd);

        // Both archives must hold every entry with the same name, order and bytes as written.
        for (const std::string& path : {fromString, fromFile}) {
            const Parts read = unzipAll(path);
            ASSERT_EQ(read.size(), Entries.size()) << path;
            for (size_t i = 0; i < read.size(); ++i) {
                EXPECT_EQ(read[i].first, Entries[i].first);
                EXPECT_TRUE(read[i].second == Entries[i].second) << read[i].first;
            }
        }
        // Compressed: the long run of one letter takes little room.
        EXPECT_LT(bytes.size(), 200000u + 20000u);
    }
}

TEST(ZipWriter, AFailingDestinationOrAWrongOrderIsReported)
{
    // 100000 bytes cannot hold the noise entry alone, so writing fails partway through.
    FailingSink full(100000);
    ZipWriter zip(full);
    EXPECT_FALSE(writeEntries(zip, 4096));
    EXPECT_NE(zip.error().find("cannot be written"), std::string::npos) << zip.error();
    // Once failed, it stays failed.
    EXPECT_FALSE(zip.beginEntry("more"));

    // A second writer on a fresh string sink, to check call order apart from the failure above.
    std::string bytes;
    plat::StringZipSink sink(bytes);
    ZipWriter outOfOrder(sink);
    EXPECT_FALSE(outOfOrder.write("no entry"));
    EXPECT_NE(outOfOrder.error().find("outside an entry"), std::string::npos);

    ZipWriter unnamed(sink);
    // An entry with an empty name is refused.
    EXPECT_FALSE(unnamed.beginEntry(""));
}
