#pragma once
// A ZIP archive written front to back as its entries are given, each entry
// compressed with deflate while its bytes arrive, so that an entry of any
// size passes through a buffer of constant size. The sizes and checksum of
// an entry are written into its header once the entry is complete, which
// is why the destination must let bytes already written be replaced.
// Archives and entries stay below 4 GiB and 65,535 entries (no ZIP64).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class ZipWriter {
public:
    // Where the archive goes. Both return false when the bytes could not
    // be written.
    class Sink {
    public:
        virtual bool append(const char* data, size_t size) = 0;
        virtual bool replace(uint64_t offset, const char* data, size_t size) = 0;

    protected:
        ~Sink() = default;
    };

    explicit ZipWriter(Sink& sink);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // An entry: begin with its name (UTF-8), write its bytes in as many
    // pieces as wanted, end it. Then the next one, and finish the archive
    // with its directory. Each returns false when the sink failed or the
    // archive grew past its limits; error() tells which, in English.
    bool beginEntry(const std::string& name);
    bool write(std::string_view data);
    bool endEntry();
    bool finish();

    const std::string& error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A sink into a string (the whole archive in memory) and one into a file
// descriptor open for writing at its start.
class StringZipSink : public ZipWriter::Sink {
public:
    explicit StringZipSink(std::string& out) : m_out(out) {}
    bool append(const char* data, size_t size) override;
    bool replace(uint64_t offset, const char* data, size_t size) override;

private:
    std::string& m_out;
};

class FileZipSink : public ZipWriter::Sink {
public:
    explicit FileZipSink(int fd) : m_fd(fd) {}
    bool append(const char* data, size_t size) override;
    bool replace(uint64_t offset, const char* data, size_t size) override;

private:
    int m_fd;
    uint64_t m_written = 0;
};

} // namespace plat
