#pragma once
/// Makes every failed operator new end the process at once with status 255.
void installNewHandler();
