#pragma once

// Hostile Project XML files built in memory, shared by the native tests and
// the WebAssembly tests under node: each is small on disk and would cost far
// more than its size if a limit of the reader or the writer did not hold.

#include <string>

namespace vx::testing_support {

// A document type that declares `declarations` entities, each expanding to a
// little under 1 MiB (the expansion cap) through one shared entity, followed by
// a plan whose name refers to the first `references` of them. Declaring costs
// about 20 bytes an entity; expanding every one would cost 1 MB each.
inline std::string entityFlood(int declarations, int references)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [\n<!ENTITY k \"" + std::string(1000, 'k') + "\">\n";
    xml += "<!ENTITY m \"";
    for (int i = 0; i < 1000; ++i) xml += "&k;";
    xml += "\">\n";
    for (int i = 0; i < declarations; ++i) xml += "<!ENTITY e" + std::to_string(i) + " \"&m;\">\n";
    xml += "]>\n<Project><Name>";
    for (int i = 0; i < references; ++i) xml += "&e" + std::to_string(i) + ";";
    return xml + "</Name></Project>\n";
}

// One task element of the given uid and outline level.
inline std::string outlineTask(int uid, long long level)
{
    return "<Task><UID>" + std::to_string(uid) + "</UID><Name>T" + std::to_string(uid) + "</Name><OutlineLevel>" +
        std::to_string(level) + "</OutlineLevel></Task>";
}

// Tasks whose outline levels rise one by one from 1 to `count`: a tree as
// deep as it has tasks.
inline std::string outlineStaircase(int count)
{
    std::string xml = "<Project><Tasks>";
    for (int i = 1; i <= count; ++i) xml += outlineTask(i, i);
    return xml + "</Tasks></Project>";
}

// One task at level 1, then `count` tasks at one level far below it but
// within the depth the reader takes: they are all its children.
inline std::string outlineWideUnder(int count, long long level)
{
    std::string xml = "<Project><Tasks>" + outlineTask(1, 1);
    for (int i = 2; i <= count + 1; ++i) xml += outlineTask(i, level);
    return xml + "</Tasks></Project>";
}

}  // namespace vx::testing_support
