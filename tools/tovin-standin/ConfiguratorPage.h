#pragma once
// The page that stands in for the web configurator: it shows what the module asked it to
// open, so that a person trying the module sees the project and the query arrive.
#include <string>

// target: the request target as sent, the query included.
std::string ConfiguratorPage(const std::string& target);
