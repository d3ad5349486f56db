#pragma once
// The program's identity on the desktop: its application id and its icon.

namespace app {

// The reverse-DNS application id: the name of the desktop entry (without
// ".desktop"), of the AppStream metainfo and of the installed icon.
extern const char kApplicationId[];

// Tells the desktop which entry the windows belong to and gives every window
// the program's icon. Needs the application object.
void SetApplicationIdentity();

} // namespace app
