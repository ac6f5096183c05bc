// Registration of the text formats: CSV, then TXT.
#pragma once

void RegisterTextFormats();
// In the reverse order; also frees the shared CSV settings.
void UnregisterTextFormats();
