/*
 * Records each URL handed to the slot, in arrival order, for tests.
 */
#include "OpenedUrls.h"

void OpenedUrls::open(const QUrl &url)
{
    urls.append(url);
}
