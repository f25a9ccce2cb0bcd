/*
 * Turns the text of script elements into tag lists and back, and fills macros into such lists in
 * place. Both Read methods go through ReadChildren, which takes apart one level: a child's content
 * stays raw text until another Read is given it, as CPimTypeDefinition does for its nodes and
 * leaves. Neither Read clears the object first, so a second call adds to the lists already there.
 */
#include "framework/script/PimDefinition.h"

#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimTagReader.h"

#include <sstream>

namespace {

// Reads the child elements of `content`, handing each (tag, content) to `take`
// until the end or an empty tag. Stops with false when `take` does.
template <typename Take>
bool ReadChildren(std::string_view content, std::size_t reserve, Take take) {
    std::istringstream input{std::string(content)};
    CPimTagReader reader(input);
    std::string tag;
    std::string childContent;
    childContent.reserve(reserve);
    while (reader.ReadTag(tag)) {
        // The same buffer is refilled for each child, so take has to copy what it keeps.
        reader.ReadContent(childContent);
        if (!take(tag, childContent)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CPimElementDefinition::Read(std::string_view content) {
    return ReadChildren(content, 0, [this](const std::string& tag, const std::string& childContent) {
        if (tag == "type") {
            type = childContent;
        } else {
            tags.push_back({tag, childContent});
        }
        return true;
    });
}

bool CPimElementDefinition::Write(std::string& text) const {
    std::string result;
    if (!type.empty()) {
        result += "<type>" + type + "</type>\n";
    }
    for (const CPimTag& tag : tags) {
        result += "<" + tag.name + ">" + tag.content + "</" + tag.name + ">\n";
    }
    if (!result.empty()) {
        text = std::move(result);
    }
    return true;
}

bool CPimTypeDefinition::Read(std::string_view content) {
    constexpr std::size_t kChildReserve = 32768;
    return ReadChildren(content, kChildReserve, [this](const std::string& tag, const std::string& childContent) {
        if (tag == "type") {
            type = childContent;
            return true;
        }
        const bool node = tag == "struct" || tag == "panel";
        const bool leaf = tag == "value" || tag == "control";
        if (!node && !leaf) {
            tags.push_back({tag, childContent});
            return true;
        }
        CPimElementDefinition child;
        if (!child.Read(childContent)) {
            PimWriteError(node ? "Unable to read struct/panel %s.\n" : "Unable to read value/control %s.\n",
                          type.c_str());
            return false;
        }
        (node ? nodes : leaves).push_back(std::move(child));
        return true;
    });
}

const CPimTypeDefinition* CPimTypeDefinitions::Find(std::string_view name) const {
    for (const CPimTypeDefinition& definition : m_items) {
        if (definition.type == name) {
            return &definition;
        }
    }
    return nullptr;
}

bool PimResolveMacros(const CPimTags& parameters, CPimTags& target) {
    if (&parameters == &target) {
        // A list that is its own parameter list must be read as it was before.
        const CPimTags copy = parameters;
        return PimResolveMacros(copy, target);
    }
    for (CPimTag& tag : target) {
        std::string& content = tag.content;
        bool replaced = false;
        // With x = "$y" and y = "2", the content "$x+$y" first becomes "$y+$y". The search then
        // resumes at index 2, behind the inserted text, finds the "$" at 3 and ends with "$y+2".
        for (std::size_t at = content.find('$'); at != std::string::npos; at = content.find('$', at)) {
            // Taken afresh on each round, because the replace below can move the text this view
            // points into.
            const std::string_view after = std::string_view(content).substr(at + 1);
            const CPimTag* match = nullptr;
            for (const CPimTag& parameter : parameters) {
                // A prefix is enough: with a listed before ab, "$ab" takes the content of a and
                // keeps the b behind it.
                if (after.starts_with(parameter.name)) {
                    match = &parameter;
                    break;
                }
            }
            if (!match) {
                // If a is the sole parameter, "$b$a" fails at once, while "$a$b" becomes the
                // content of a followed by "$b".
                if (!replaced) {
                    return false;
                }
                ++at;
                continue;
            }
            content.replace(at, 1 + match->name.size(), match->content);
            at += match->content.size();
            replaced = true;
        }
    }
    return true;
}
