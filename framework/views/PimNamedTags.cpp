/*
 * Splits a tag list in one pass: wanted texts land at their name's position in names, other tags
 * stay in order.
 */
#include "framework/views/PimNamedTags.h"

#include <algorithm>

std::vector<std::optional<std::string>> PimTakeNamedTags(CPimTags& tags, std::span<const char* const> names) {
    std::vector<std::optional<std::string>> texts(names.size());
    for (auto tag = tags.begin(); tag != tags.end();) {
        const auto found =
            std::find_if(names.begin(), names.end(), [&](const char* name) { return tag->name == name; });
        if (found == names.end()) {
            ++tag;
            continue;
        }
        texts[static_cast<std::size_t>(found - names.begin())] = tag->content;
        // The erase already yields the following tag, so this path must not advance.
        tag = tags.erase(tag);
    }
    return texts;
}
