#pragma once

#include <QString>

#include <functional>

namespace ombrix {

// Removes the file, link or folder at `path` with everything in it, never following a link (a link goes, not what it
// leads to), however deep the folder runs or however long the paths below it grow; answers whether nothing is left.
// `stopped`, when given, is asked before each entry goes: once it answers true the removal ends where it is and leaves
// the rest. A folder that cannot be listed ends it too, said in the system log. Blocking: it takes as long as the tree
// is large.
bool removeTree(const QString& path, const std::function<bool()>& stopped = {});

} // namespace ombrix
