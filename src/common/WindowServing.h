#pragma once
// Long steps of the model layer done on the main thread (a view built, a sequence added) let the
// window be served between their items through one of these, handed in by the caller that owns
// the window. The model layer itself knows nothing of the event loop; work on other threads, and
// callers without a window, pass none.

class TWindowServing {
public:
    // Serves the window when it is due (the implementation throttles); called often, between the
    // items of a step, on the thread the step was started on.
    virtual void Serve() = 0;

protected:
    ~TWindowServing() = default;
};

// Serves through `serving` when there is one.
inline void ServeWindow(TWindowServing* serving)
{
    if (serving) serving->Serve();
}
