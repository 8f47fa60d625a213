#include "app/ui/TallyportDelegate.h"

namespace ombrix {

TallyportDelegate::TallyportDelegate(QObject* parent) : QObject(parent) {}

TallyportDelegate::~TallyportDelegate() = default;

void TallyportDelegate::applicationDidFinishLaunching() {}

} // namespace ombrix
