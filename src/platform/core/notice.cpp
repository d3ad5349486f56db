/*
 * Messages and busy-cursor requests go through two function-local statics looked up at each call,
 * so a newly set hook takes effect from the next call.
 */
#include "platform/core/notice.h"

#include <cstdio>

namespace platform {

namespace {
NoticeHooks& hooks()
{
    // Built at first use, so a call during another file's static initialisation still finds it
    // constructed.
    static NoticeHooks h;
    return h;
}

MessageHook& messageHook()
{
    static MessageHook hook;
    return hook;
}
} // namespace

void SetNoticeHooks(NoticeHooks h) { hooks() = std::move(h); }

void Notify(const QString& caption, const QString& text)
{
    if (messageHook()) {
        messageHook()(caption, text);
        return;
    }
    if (hooks().message) {
        hooks().message(caption, text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

void SetBusy(bool busy)
{
    // Calling an empty std::function throws, hence the test.
    if (hooks().busy)
        hooks().busy(busy);
}

// An empty hook sends messages back to the program's box or stderr.
void SetMessageHook(MessageHook hook) { messageHook() = std::move(hook); }
const MessageHook& CurrentMessageHook() { return messageHook(); }

} // namespace platform
