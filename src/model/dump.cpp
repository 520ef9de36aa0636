/*
 * Joins parts already written as JSON into one object or list; only the names get quotes here, and
 * nothing is escaped.
 */
#include "model/dump.h"

std::string jsonObject(std::initializer_list<JsonPart> parts) {
    std::string out = "{";
    for (const JsonPart& part : parts) {
        if (out.size() > 1) out += ", ";
        out += '"';
        out += part.first;
        out += "\": ";
        out += part.second;
    }
    return out + "}";
}

std::string jsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}
