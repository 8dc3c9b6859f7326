#include "model/PasteText.h"

#include <string>

namespace sheet {

void splitPasteText(std::string_view text,
                    const std::function<void(int, int, std::string_view)>& field) {
    std::string unquoted;
    int row = 0, col = 0;
    std::size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            ++i;
            ++row;
            col = 0;
            continue;
        }
        // One field from i up to the next tab or line end.
        std::size_t end = i;
        std::string_view value;
        bool quoted = false;
        if (c == '"') {
            unquoted.clear();
            std::size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        unquoted += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                unquoted += text[j++];
            }
            if (closed) {
                // Anything between the closing quote and the separator belongs to the field.
                while (j < n && text[j] != '\t' && text[j] != '\r' && text[j] != '\n')
                    unquoted += text[j++];
                end = j;
                value = unquoted;
                quoted = true;
            }
        }
        if (!quoted) {
            while (end < n && text[end] != '\t' && text[end] != '\r' && text[end] != '\n') ++end;
            value = text.substr(i, end - i);
        }
        field(row, col, value);
        i = end;
        if (i < n && text[i] == '\t') {
            ++i;
            ++col;
            // A tab at the very end of a line still opens an (empty) last field.
            if (i == n || text[i] == '\r' || text[i] == '\n') field(row, col, {});
        }
    }
}

}  // namespace sheet
