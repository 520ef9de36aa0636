// The pieces of a replay's dump (docs/replay.md) that the areas write of themselves: an object
// of named parts and a list of parts, each part already written as JSON, laid out as every dump
// has always been ({"x": 1, "y": 2}, [a, b]).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using JsonPart = std::pair<const char*, std::string>;
std::string jsonObject(std::initializer_list<JsonPart> parts);
std::string jsonList(const std::vector<std::string>& items);
inline std::string jsonNumber(long long n) { return std::to_string(n); }
