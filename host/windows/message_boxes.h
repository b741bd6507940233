// The emulated host plays the user for message boxes: it watches the module's
// calls to MessageBoxA, sees each box appear as a real window, records what
// it shows and presses the button that the test asked for.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

struct MessageBoxRecord {
    // As the module passed them to MessageBoxA.
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT flags = 0;
    // As the real window showed them.
    bool appeared = false;
    HWND windowOwner = nullptr;
    std::string windowText;
    std::string windowCaption;
    // The button the user pressed and what MessageBoxA returned.
    int pressed = 0;
    int result = 0;
};

struct MessageBoxUser {
    std::deque<int> answers;  // IDOK, IDYES, IDNO, ... in the order asked
    std::vector<MessageBoxRecord> boxes;
    int unexpected = 0;       // boxes that came with no answer left
};

// The one user of this process's message boxes.
MessageBoxUser& messageBoxUser();

// Starts answering message boxes on this thread (a CBT hook).
void StartAnsweringMessageBoxes();
void StopAnsweringMessageBoxes();

// Routes the module's MessageBoxA through the recorder.
void WatchModuleMessageBoxes(HMODULE module);

// Queues the button to press on the next message box.
void AnswerNextMessageBox(int button);

// Forgets the boxes seen and the answers left.
void ResetMessageBoxes();
