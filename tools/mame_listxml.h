#pragma once
// What the MAME tools share: the installed MAME's -listxml of a set, and its XML attributes.

#include <cstdio>
#include <string>

namespace tarvenor::tools {

/// The value of attribute name in an XML tag's text, or "".
inline std::string xmlAttribute(const std::string& tag, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + key.size();
    return tag.substr(from, tag.find('"', from) - from);
}

/// Calls visit with the text of each tag of xml, from '<' up to its '>', in order.
template <class Visit> void forEachTag(const std::string& xml, Visit visit)
{
    for (std::size_t pos = 0; (pos = xml.find('<', pos)) != std::string::npos;) {
        const std::size_t end = xml.find('>', pos);
        visit(xml.substr(pos, end - pos));
        pos = end;
    }
}

/// `mame -listxml set` of the installed MAME, or "" when it cannot be had. The set name goes to
/// a shell: only MAME's own name characters are let through.
inline std::string mameListXml(const std::string& set)
{
    if (set.empty()
        || set.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
        return {};
    // Debian puts mame in /usr/games, which PATH may lack.
    FILE* listing =
        ::popen(("PATH=\"$PATH:/usr/games\" mame -listxml " + set + " 2>/dev/null").c_str(), "r");
    if (listing == nullptr)
        return {};
    std::string xml;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, listing)) > 0;)
        xml.append(buffer, n);
    return ::pclose(listing) == 0 ? xml : std::string();
}

} // namespace tarvenor::tools
