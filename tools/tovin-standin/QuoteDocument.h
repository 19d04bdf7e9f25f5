#pragma once
// The quote document the store-management service hands out.
#include <string>

// A small French quote whose reference is the project's external code.
std::string SampleQuote(const std::string& externalCode);

// The whole text of a UTF-8 file, without its byte-order mark if it has one. Throws
// std::runtime_error when the file cannot be read, is not UTF-8, or holds a character that an XML
// reply cannot carry.
std::string QuoteFromFile(const std::string& path);
