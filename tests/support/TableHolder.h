#pragma once
// Another program holding a table: a forked child that takes the table
// file's lock (exclusive, as a writer, or shared, as a reader) and keeps
// it until released.
#include <string>
#include <sys/types.h>

namespace testsupport {

class TableHolder {
public:
    // Returns once the child holds the lock; throws when it could not.
    TableHolder(const std::string& tablePath, bool exclusive = true);
    ~TableHolder(); // releases
    TableHolder(const TableHolder&) = delete;
    TableHolder& operator=(const TableHolder&) = delete;
    // Lets go; whether the child held the lock to the end and ended well.
    bool release();

private:
    pid_t m_pid = -1;
    int m_held[2] = {-1, -1};
    int m_release[2] = {-1, -1};
};

} // namespace testsupport
