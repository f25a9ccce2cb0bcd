/*
 * Scans tags straight from a stream buffer, one character at a time and without stepping back, so
 * each call goes on where the last one stopped. ReadTag skips to the next tag and remembers its
 * text; ReadContent builds the opening and closing tags it looks for from that text, so it has to
 * come after the ReadTag that found the element.
 */
#include "framework/script/PimTagReader.h"

#include <sstream>

namespace {

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::streambuf& BufferOf(std::istream& input) {
    // A stream without a buffer gets this shared empty one, which reports the end at the first
    // read.
    static std::stringbuf empty;
    std::streambuf* buffer = input.rdbuf();
    return buffer ? *buffer : empty;
}

}  // namespace

CPimTagReader::CPimTagReader(std::istream& input) : m_input(BufferOf(input)) {}

bool CPimTagReader::AppendThroughClose(std::string& text) {
    for (int c = Get(); c >= 0; c = Get()) {
        text.push_back(static_cast<char>(c));
        if (c == '>') {
            return true;
        }
    }
    return false;
}

bool CPimTagReader::ReadTag(std::string& tag) {
    tag.clear();
    m_lastTag.clear();
    while (true) {
        int c = Get();
        while (c >= 0 && c != '<') {
            c = Get();
        }
        if (c < 0) {
            return false;
        }
        std::string text;
        if (!AppendThroughClose(text)) {
            return false;  // a tag cut by the end of the input ends scanning
        }
        // Without its ">", the comment "<!-->" is just "!--", which also ends with "--" and so
        // needs no further reading.
        text.pop_back();
        if (text.starts_with("!--")) {
            // A ">" inside a comment does not end it; "<!-->" is complete.
            while (!EndsWith(text, "--")) {
                text.push_back('>');
                if (!AppendThroughClose(text)) {
                    return false;
                }
                text.pop_back();
            }
            continue;
        }
        tag = std::move(text);
        m_lastTag = tag;
        return !tag.empty();
    }
}

void CPimTagReader::ReadContent(std::string& content) {
    content.clear();
    const std::string opening = "<" + m_lastTag + ">";
    const std::string closing = "</" + m_lastTag + ">";
    int depth = 0;
    std::string piece;
    for (int c = Get(); c >= 0; c = Get()) {
        if (c != '<') {
            content.push_back(static_cast<char>(c));
            continue;
        }
        piece.assign(1, '<');
        if (!AppendThroughClose(piece)) {
            return;  // a piece cut by the end of the input is dropped
        }
        // Depth counts open elements of the same name. For "x", the input "a<x>b</x>c</x>" goes to
        // depth 1, back to 0, and ends at the last tag with "a<x>b</x>c".
        if (piece == closing) {
            if (depth == 0) {
                return;
            }
            --depth;
        } else if (piece == opening) {
            ++depth;
        } else if (piece.starts_with("<!--")) {
            // Here the piece keeps its "<" and ">", so the end test includes the ">".
            while (!EndsWith(piece, "-->")) {
                if (!AppendThroughClose(piece)) {
                    return;
                }
            }
            continue;
        }
        content += piece;
    }
}
