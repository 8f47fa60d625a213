#pragma once

#include <QString>

namespace ombrix {

// Removes the file, link or folder at `path` with everything in it, never following a link (a link goes, not what it
// leads to), however deep the folder runs or however long the paths below it grow; answers whether nothing is left.
// Blocking: it takes as long as the tree is large.
bool removeTree(const QString& path);

} // namespace ombrix
