/*
 * Writes a ZIP archive into a Sink one entry at a time, deflating each entry's bytes as they
 * arrive so that no entry has to be held whole. beginEntry writes a local header with a zero CRC
 * and zero sizes. write feeds bytes through the CRC and the compressor. endEntry finishes the
 * compression and overwrites that header in place, through Sink::replace, with the final values.
 * finish appends the central directory and the end record. The calls must come in that order; the
 * first failure is latched, every later call returns false, and error() keeps the first reason.
 */
#include "ZipWriter.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

#include <zlib.h>

namespace plat {

namespace {

constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr uint32_t CentralHeaderSignature = 0x02014b50;
constexpr uint32_t EndSignature = 0x06054b50;
constexpr uint16_t VersionNeeded = 20;       // deflate
constexpr uint16_t Utf8NamesFlag = 1 << 11;
constexpr uint16_t DeflateMethod = 8;
constexpr uint64_t Limit = 0xFFFFFFFFu;      // sizes and offsets without ZIP64
// The end record counts entries in 16-bit fields.
constexpr size_t MaxEntries = 0xFFFF;
// Size of the deflate output buffer; each filled buffer is emitted at once.
constexpr size_t OutputChunk = 1 << 16;

// ZIP fields are little-endian: put16(0x0814) appends 0x14, then 0x08.
void put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

} // namespace

struct ZipWriter::Impl {
    struct Entry {
        std::string name;
        uint64_t offset = 0;
        uint32_t crc = 0;
        uint64_t compressed = 0;
        uint64_t size = 0;
    };

    Sink& sink;
    std::vector<Entry> entries;
    // Bytes handed to the sink so far, which is the offset of the next byte; it becomes each
    // entry's offset and the directory's start.
    uint64_t position = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    z_stream zs{};
    bool inEntry = false;
    bool failed = false;
    std::string error;
    std::vector<unsigned char> out = std::vector<unsigned char>(OutputChunk);

    explicit Impl(Sink& s) : sink(s)
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // DOS dates cannot express years before 1980, so earlier or unreadable clocks fall back to
        // 1 January 1980; every entry gets this one timestamp.
        if (localtime_r(&now, &local) && local.tm_year >= 80) {
            // Hour in bits 11–15, minute in 5–10, seconds halved in 0–4: 14:30:07 gives 14<<11 |
            // 30<<5 | 3 = 29635.
            dosTime = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
            dosDate = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
        } else {
            dosDate = 1 << 5 | 1;  // 1 January 1980
        }
    }

    ~Impl()
    {
        // inEntry is set only after deflateInit2 succeeds, so this frees exactly a started stream
        // when the writer is dropped mid-entry.
        if (inEntry)
            deflateEnd(&zs);
    }

    // Keeps only the first reason and always returns false, so callers can return its result
    // directly.
    bool fail(std::string why)
    {
        if (!failed) {
            failed = true;
            error = std::move(why);
        }
        return false;
    }

    bool emit(const char* data, size_t size)
    {
        // Checked before writing, so position stays within 32 bits and every offset fits the
        // headers.
        if (position + size > Limit)
            return fail("the archive grows past 4 GiB");
        // Falls back to EIO when the sink failed without setting errno.
        if (!sink.append(data, size))
            return fail(std::string("the archive cannot be written: ") + std::strerror(errno ? errno : EIO));
        position += size;
        return true;
    }

    // Compresses what zs holds as input; flush Z_FINISH ends the entry.
    bool pump(int flush)
    {
        Entry& e = entries.back();
        for (;;) {
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            const int result = deflate(&zs, flush);
            if (result == Z_STREAM_ERROR)
                return fail("the compression failed");
            const size_t produced = out.size() - zs.avail_out;
            if (produced) {
                e.compressed += produced;
                if (!emit(reinterpret_cast<const char*>(out.data()), produced))
                    return false;
            }
            // Z_FINISH runs until the stream ends; otherwise stop once all input is taken and the
            // buffer was not filled, since a full buffer may mean deflate still holds output.
            if (flush == Z_FINISH ? result == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out != 0)
                return true;
        }
    }

    // The header's length depends only on the name, so the version rewritten at endEntry covers
    // exactly the same bytes as the first one.
    std::string localHeader(const Entry& e) const
    {
        std::string h;
        put32(h, LocalHeaderSignature);
        put16(h, VersionNeeded);
        put16(h, Utf8NamesFlag);
        put16(h, DeflateMethod);
        put16(h, dosTime);
        put16(h, dosDate);
        put32(h, e.crc);
        put32(h, static_cast<uint32_t>(e.compressed));
        put32(h, static_cast<uint32_t>(e.size));
        put16(h, static_cast<uint16_t>(e.name.size()));
        put16(h, 0);
        return h + e.name;
    }
};

ZipWriter::ZipWriter(Sink& sink) : d(std::make_unique<Impl>(sink)) {}

ZipWriter::~ZipWriter() = default;

const std::string& ZipWriter::error() const
{
    return d->error;
}

bool ZipWriter::beginEntry(const std::string& name)
{
    if (d->failed || d->inEntry)
        return d->fail("an entry was begun out of order");
    if (d->entries.size() >= MaxEntries)
        return d->fail("the archive holds too many entries");
    if (name.empty() || name.size() > 0xFFFF)
        return d->fail("an entry name is empty or too long");
    Impl::Entry e;
    e.name = name;
    e.offset = d->position;
    // crc32 with no data yields the CRC's starting value.
    e.crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    d->entries.push_back(std::move(e));
    const std::string header = d->localHeader(d->entries.back());
    if (!d->emit(header.data(), header.size()))
        return false;
    // -MAX_WBITS gives raw deflate without zlib's header and trailer, the form ZIP method 8
    // stores.
    d->zs = z_stream{};
    if (deflateInit2(&d->zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return d->fail("the compression cannot start");
    d->inEntry = true;
    return true;
}

bool ZipWriter::write(std::string_view data)
{
    if (d->failed || !d->inEntry)
        return d->fail("bytes were written outside an entry");
    Impl::Entry& e = d->entries.back();
    while (!data.empty()) {
        // zlib counts in 32 bits.
        const size_t piece = std::min<size_t>(data.size(), 1u << 30);
        e.crc = static_cast<uint32_t>(crc32(e.crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(piece)));
        e.size += piece;
        if (e.size > Limit)
            return d->fail("the entry " + e.name + " grows past 4 GiB");
        // deflate only reads next_in; the cast just fits its non-const field.
        d->zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        d->zs.avail_in = static_cast<uInt>(piece);
        if (!d->pump(Z_NO_FLUSH))
            return false;
        data.remove_prefix(piece);
    }
    return true;
}

bool ZipWriter::endEntry()
{
    if (d->failed || !d->inEntry)
        return d->fail("an entry was ended out of order");
    d->zs.next_in = nullptr;
    d->zs.avail_in = 0;
    // deflateEnd runs even when pumping failed, so the stream is always released before inEntry is
    // cleared.
    const bool finished = d->pump(Z_FINISH);
    deflateEnd(&d->zs);
    d->inEntry = false;
    if (!finished)
        return false;
    const Impl::Entry& e = d->entries.back();
    const std::string header = d->localHeader(e);
    // No data-descriptor flag is set, so the local header itself must carry the real CRC and
    // sizes.
    if (!d->sink.replace(e.offset, header.data(), header.size()))
        return d->fail(std::string("the archive cannot be written: ") + std::strerror(errno ? errno : EIO));
    return true;
}

bool ZipWriter::finish()
{
    if (d->failed || d->inEntry)
        return d->fail("the archive was finished out of order");
    // The directory follows the last entry's compressed data directly.
    const uint64_t directoryStart = d->position;
    std::string directory;
    for (const Impl::Entry& e : d->entries) {
        put32(directory, CentralHeaderSignature);
        put16(directory, VersionNeeded);  // made by: MS-DOS attributes
        put16(directory, VersionNeeded);
        put16(directory, Utf8NamesFlag);
        put16(directory, DeflateMethod);
        put16(directory, d->dosTime);
        put16(directory, d->dosDate);
        put32(directory, e.crc);
        put32(directory, static_cast<uint32_t>(e.compressed));
        put32(directory, static_cast<uint32_t>(e.size));
        put16(directory, static_cast<uint16_t>(e.name.size()));
        put16(directory, 0);  // extra field
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, static_cast<uint32_t>(e.offset));
        directory += e.name;
    }
    std::string end;
    put32(end, EndSignature);
    put16(end, 0);
    put16(end, 0);
    // The single disk holds every entry, so both counts are equal.
    put16(end, static_cast<uint16_t>(d->entries.size()));
    put16(end, static_cast<uint16_t>(d->entries.size()));
    put32(end, static_cast<uint32_t>(directory.size()));
    put32(end, static_cast<uint32_t>(directoryStart));
    put16(end, 0);
    // emit applies the 4 GiB check to the directory and the end record too.
    return d->emit(directory.data(), directory.size()) && d->emit(end.data(), end.size());
}

bool StringZipSink::append(const char* data, size_t size)
{
    m_out.append(data, size);
    return true;
}

bool StringZipSink::replace(uint64_t offset, const char* data, size_t size)
{
    // Only bytes already appended can be overwritten; no errno is set, so the caller reports EIO.
    if (offset + size > m_out.size())
        return false;
    std::memcpy(m_out.data() + offset, data, size);
    return true;
}

namespace {

// Writes all the bytes at the offset; false with errno set when it fails.
bool writeAt(int fd, const char* data, size_t size, uint64_t offset)
{
    // pwrite may write fewer bytes than asked, so the loop resumes where it stopped; EINTR
    // retries, and a zero-byte write becomes EIO rather than looping forever.
    while (size) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

} // namespace

bool FileZipSink::append(const char* data, size_t size)
{
    // Writes at m_written, the end of what this sink has written, not at the descriptor's own file
    // position.
    if (!writeAt(m_fd, data, size, m_written))
        return false;
    m_written += size;
    return true;
}

bool FileZipSink::replace(uint64_t offset, const char* data, size_t size)
{
    if (offset + size > m_written) {
        // EINVAL gives the caller's strerror message a reason.
        errno = EINVAL;
        return false;
    }
    return writeAt(m_fd, data, size, offset);
}

} // namespace plat
