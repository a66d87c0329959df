#pragma once
// The questionnaire store as the program's parts see it: one database (one
// dBase table) of questionnaires. Stays inside the program; no plug-in
// sees it.
//
// A plain abstract class: every operation pure virtual, no destructor in
// the interface, no reference counting. A questionnaire passed by
// reference is a reference to the caller's pointer: the store calls
// through it and never changes the pointer.
//
// Calling order: setFolder; for a new database CreateTable (of the class);
// Open with the file name; then SelectAll followed by First and Next until
// they return false, Load, Insert, Update, Delete. The store has one
// cursor: Load, Insert, Delete and CreateTable replace the list's result,
// so a list walk must not be interleaved with them.
#include <cstdint>
#include <string>

#include "ISNAnkety.h"

class ISNAnketyBase {
public:
    // The folder of the databases (with its trailing "/"); closes the connection.
    virtual void setFolder(std::string folder) = 0;
    // Opens the connection and takes the table named by the file name
    // (with or without folder and ".dbf"); always true. Errors propagate.
    virtual bool Open(std::string fileName) = 0;
    // Forgets the table, closes the cursor and the connection; always true.
    virtual bool Close() = 0;
    // Whether the cursor holds an open result.
    virtual bool isOpen() = 0;
    // Opens the result of all rows, in stored order (nothing without a table).
    virtual void SelectAll() = 0;
    // List fill: ID and personal data of the first / next row; false past the end.
    virtual bool First(ISNAnkety*& ankety) = 0;
    virtual bool Next(ISNAnkety*& ankety) = 0;
    // The whole questionnaire of that ID; false (questionnaire untouched) when there is none.
    virtual bool Load(int32_t id, ISNAnkety*& ankety) = 0;
    // Stores the questionnaire as a new row with the next ID (given to it at once).
    virtual bool Insert(ISNAnkety* ankety) = 0;
    // Rewrites the row of the questionnaire's ID; false for ID 0, a failed
    // statement, or when no row has that ID (nothing is written then).
    virtual bool Update(ISNAnkety* ankety) = 0;
    // Removes the row of that ID; always true.
    virtual bool Delete(int32_t id) = 0;

protected:
    ~ISNAnketyBase() = default;
};
