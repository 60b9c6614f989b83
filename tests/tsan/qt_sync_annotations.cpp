// Makes Qt's synchronisation visible to ThreadSanitizer. Qt Core is not
// instrumented: QMutex waits on a futex, QSemaphore likewise, a QThread is
// detached and wait() only reads a flag under a Qt mutex, and a blocking
// invocation hands its call to another thread through a Qt semaphore. None of
// it reaches the sanitizer, which then reports every handoff through them as a
// race. Each program of the ThreadSanitizer build links this file: its
// definitions take the place of Qt's for the calls made by our code, forward
// to Qt's own and tell the sanitizer the happens-before edge the call makes.
#include <QMetaObject>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
}

namespace {

// Qt's definition of a function that this file replaces.
template <typename Function> Function qt_function(const char* mangled_name) {
    void* function = dlsym(RTLD_NEXT, mangled_name);
    if (!function) {
        std::fprintf(stderr, "Qt synchronisation annotations: no %s in Qt\n", mangled_name);
        std::abort();
    }
    return reinterpret_cast<Function>(function);
}

#define QT_FUNCTION(type, name) static const auto real = qt_function<type>(name)

} // namespace

// Mutexes: a lock acquires what the last unlock of the same mutex released.

void QMutex::lock() noexcept {
    QT_FUNCTION(void (*)(QMutex*), "_ZN6QMutex4lockEv");
    real(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) noexcept {
    QT_FUNCTION(bool (*)(QMutex*, int), "_ZN6QMutex7tryLockEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept {
    QT_FUNCTION(void (*)(QMutex*), "_ZN6QMutex6unlockEv");
    __tsan_release(this);
    real(this);
}

// The contended paths of QBasicMutex's inline lock and unlock; their fast
// paths are atomics on the same address, which the sanitizer sees.
void QBasicMutex::lockInternal() noexcept {
    QT_FUNCTION(void (*)(QBasicMutex*), "_ZN11QBasicMutex12lockInternalEv");
    real(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) noexcept {
    QT_FUNCTION(bool (*)(QBasicMutex*, int), "_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept {
    QT_FUNCTION(void (*)(QBasicMutex*), "_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    real(this);
}

// A condition wait unlocks the mutex and locks it again inside Qt.

bool QWaitCondition::wait(QMutex* mutex, QDeadlineTimer deadline) {
    QT_FUNCTION(bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer),
                "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(mutex);
    const bool woken = real(this, mutex, deadline);
    __tsan_acquire(mutex);
    return woken;
}

bool QWaitCondition::wait(QMutex* mutex, unsigned long time) {
    QT_FUNCTION(bool (*)(QWaitCondition*, QMutex*, unsigned long),
                "_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(mutex);
    const bool woken = real(this, mutex, time);
    __tsan_acquire(mutex);
    return woken;
}

// Semaphores: an acquire takes what earlier releases gave.

void QSemaphore::acquire(int n) {
    QT_FUNCTION(void (*)(QSemaphore*, int), "_ZN10QSemaphore7acquireEi");
    real(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n) {
    QT_FUNCTION(bool (*)(QSemaphore*, int), "_ZN10QSemaphore10tryAcquireEi");
    const bool acquired = real(this, n);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

bool QSemaphore::tryAcquire(int n, int timeout) {
    QT_FUNCTION(bool (*)(QSemaphore*, int, int), "_ZN10QSemaphore10tryAcquireEii");
    const bool acquired = real(this, n, timeout);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

void QSemaphore::release(int n) {
    QT_FUNCTION(void (*)(QSemaphore*, int), "_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    real(this, n);
}

// Threads: everything the thread did before finishing happens before a wait()
// that saw it finish. finished() is emitted on the thread itself, shortly
// before Qt marks it finished.

void QThread::start(Priority priority) {
    QT_FUNCTION(void (*)(QThread*, Priority), "_ZN7QThread5startENS_8PriorityE");
    static const char* const annotated = "rozo_tsan_annotated";
    if (!property(annotated).toBool()) {
        setProperty(annotated, true);
        // What the thread does after finished() is Qt's own clean-up (the
        // signal's queued deliveries read the object, deferred deletes, thread
        // storage), ordered before wait() returns by a Qt-internal mutex; it
        // is left unchecked rather than reported against the object's deletion.
        connect(
            this, &QThread::finished, this,
            [this] {
                __tsan_release(this);
                // Checking resumes when the thread's storage is destroyed, as
                // the sanitizer wants every thread to end with none ignored.
                struct IgnoreUntilExit {
                    IgnoreUntilExit() { __tsan_ignore_thread_begin(); }
                    ~IgnoreUntilExit() { __tsan_ignore_thread_end(); }
                };
                static thread_local IgnoreUntilExit ignore;
                (void)ignore;
            },
            Qt::DirectConnection);
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline) {
    QT_FUNCTION(bool (*)(QThread*, QDeadlineTimer), "_ZN7QThread4waitE14QDeadlineTimer");
    const bool finished = real(this, deadline);
    if (finished)
        __tsan_acquire(this);
    return finished;
}

bool QThread::wait(unsigned long time) {
    QT_FUNCTION(bool (*)(QThread*, unsigned long), "_ZN7QThread4waitEm");
    const bool finished = real(this, time);
    if (finished)
        __tsan_acquire(this);
    return finished;
}

namespace {

// Qt calls a thread finished, and no longer running, as soon as it begins to
// finish, ordered after its run() by a Qt mutex the sanitizer cannot see. A
// caller polling for that goes on as after a join, so the join is made here:
// wait() returns once finishing is done (at once for a thread never started)
// and orders the thread's work before the caller.
void join_unless_self(const QThread* thread) {
    if (QThread::currentThread() != thread)
        const_cast<QThread*>(thread)->wait();
}

} // namespace

bool QThread::isFinished() const {
    QT_FUNCTION(bool (*)(const QThread*), "_ZNK7QThread10isFinishedEv");
    const bool finished = real(this);
    if (finished)
        join_unless_self(this);
    return finished;
}

bool QThread::isRunning() const {
    QT_FUNCTION(bool (*)(const QThread*), "_ZNK7QThread9isRunningEv");
    const bool running = real(this);
    if (!running)
        join_unless_self(this);
    return running;
}

// Connections: a connection made while the sender's thread runs is seen by
// that thread's later emissions, through Qt's connection lists.

QMetaObject::Connection QObject::connectImpl(const QObject* sender, void** signal,
                                             const QObject* receiver, void** slot,
                                             QtPrivate::QSlotObjectBase* slot_object,
                                             Qt::ConnectionType type, const int* types,
                                             const QMetaObject* sender_meta_object) {
    QT_FUNCTION(QMetaObject::Connection(*)(const QObject*, void**, const QObject*, void**,
                                           QtPrivate::QSlotObjectBase*, Qt::ConnectionType,
                                           const int*, const QMetaObject*),
                "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14Conne"
                "ctionTypeEPKiPK11QMetaObject");
    QMetaObject::Connection connection =
        real(sender, signal, receiver, slot, slot_object, type, types, sender_meta_object);
    __tsan_release(const_cast<QObject*>(sender));
    return connection;
}

void QMetaObject::activate(QObject* sender, const QMetaObject* meta_object, int local_signal_index,
                           void** argv) {
    QT_FUNCTION(void (*)(QObject*, const QMetaObject*, int, void**),
                "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_acquire(sender);
    real(sender, meta_object, local_signal_index, argv);
}

void QMetaObject::activate(QObject* sender, int signal_offset, int local_signal_index,
                           void** argv) {
    QT_FUNCTION(void (*)(QObject*, int, int, void**), "_ZN11QMetaObject8activateEP7QObjectiiPPv");
    __tsan_acquire(sender);
    real(sender, signal_offset, local_signal_index, argv);
}

void QMetaObject::activate(QObject* sender, int signal_index, void** argv) {
    QT_FUNCTION(void (*)(QObject*, int, void**), "_ZN11QMetaObject8activateEP7QObjectiPPv");
    __tsan_acquire(sender);
    real(sender, signal_index, argv);
}

// Functor invocations (QMetaObject::invokeMethod with a callable): the call
// runs wrapped, so the caller's writes happen before it and, for a blocking
// invocation, the call happens before the caller goes on.

namespace {

class AnnotatedSlot : public QtPrivate::QSlotObjectBase {
public:
    AnnotatedSlot(QtPrivate::QSlotObjectBase* inner, void* done)
        : QSlotObjectBase(&impl), inner(inner), done(done) {}

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
        auto* slot = static_cast<AnnotatedSlot*>(self);
        switch (which) {
        case Call:
            __tsan_acquire(slot);
            slot->inner->call(receiver, args);
            if (slot->done)
                __tsan_release(slot->done);
            __tsan_release(slot); // last: the slot's own fields are read above
            break;
        case Destroy:
            __tsan_acquire(slot);
            slot->inner->destroyIfLastRef();
            delete slot;
            break;
        case Compare:
            *ret = false;
            break;
        }
    }

    QtPrivate::QSlotObjectBase* inner;
    void* done; // the blocked caller's token, while it waits
};

} // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot,
                                   Qt::ConnectionType type, void* ret) {
    QT_FUNCTION(bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*),
                "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt"
                "14ConnectionTypeEPv");
    // A token of its own on the heap: a freed address takes its edges with it.
    const auto done = std::make_unique<char>();
    auto* wrapped =
        new AnnotatedSlot(slot, type == Qt::BlockingQueuedConnection ? done.get() : nullptr);
    __tsan_release(wrapped);
    const bool invoked = real(object, wrapped, type, ret);
    __tsan_acquire(done.get());
    return invoked;
}
