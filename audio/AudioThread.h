#pragma once

#include "foundation/gt/ThreadMark.h"

// The thread that renders audio must never wait for a disk. The audio device
// marks its callback's thread while the callback runs (CAudioThread::CScope);
// code that would read a file asks first (CAudioThread::IsCurrent), and on
// that thread gives the answer it gives for a file that cannot be read.
class CAudioThread : public GT::CThreadMark<CAudioThread>
{
};
