// xltxpack FOLDER FILE: packs the files under FOLDER (the parts of an
// Office Open XML package, kept as text sources) into the archive FILE.
// "[Content_Types].xml" comes first, the other parts follow in name order;
// every entry carries the same time stamp, so the same sources always give
// the same file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <zip.h>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: xltxpack FOLDER FILE\n";
        return 2;
    }
    const fs::path folder = argv[1];
    const std::string file = argv[2];

    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), folder).generic_string());
    if (ec || names.empty()) {
        std::cerr << "xltxpack: no parts in " << folder << "\n";
        return 1;
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool aTypes = a == "[Content_Types].xml";
        const bool bTypes = b == "[Content_Types].xml";
        return aTypes != bTypes ? aTypes : a < b;
    });

    fs::remove(file, ec);
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip) {
        std::cerr << "xltxpack: cannot create " << file << "\n";
        return 1;
    }
    std::vector<std::string> contents;
    contents.reserve(names.size());
    for (const std::string& name : names) {
        std::ifstream in(folder / name, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const std::string& data = contents.back();
        zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
        const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (!in || index < 0) {
            std::cerr << "xltxpack: cannot add " << name << "\n";
            if (source && index < 0)
                zip_source_free(source);
            zip_discard(zip);
            return 1;
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), 1704067200, 0);  // 1 January 2024
    }
    if (zip_close(zip) != 0) {
        std::cerr << "xltxpack: cannot write " << file << ": " << zip_strerror(zip) << "\n";
        zip_discard(zip);
        return 1;
    }
    return 0;
}
