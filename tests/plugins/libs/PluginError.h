#pragma once
// An error type of a test plug-in's own: every library that includes this
// header (built with hidden visibility) has its own copy, whose code lives
// in that library, as a real plug-in's error type would.
#include <exception>
#include <string>
#include <utility>

namespace {

class PluginError : public std::exception {
public:
    explicit PluginError(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

} // namespace
