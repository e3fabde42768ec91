// The uninstaller's own table of numbered texts (portable engine).
#include "uninstall/remover_texts.h"

// Holds the wording in two blocks, a Slovenian text 4096 above its English twin: 452 pairs with
// 4548. Add new texts to both blocks, in number order. Non-ASCII letters are UTF-8 bytes in hex
// escapes. An escape takes in every hex digit after it, so before a letter from a to f the literal
// is split, or that letter is itself escaped (\x61, \x65).
const TextEntry kRemoverTexts[] = {
    {1, "&Ok"},
    {2, "&Cancel"},
    {3, "&Abort"},
    {4, "&Retry"},
    {5, "&Ignore"},
    {6, "&Yes"},
    {7, "&No"},
    {450, "Removing registry key:\n"},
    {451, "Removing file:\n"},
    {452,
     "Uninstallation complete!\nSome elements may not be removed. You can remove them manualy."},
    {650, "Error"},
    {651, "\"Log\" file not found! Uninstallation could not continue"},
    {800, "Prompt"},
    {801, "\"Vistarium v1.2\" will be removed from your computer. Do you want to continue?"},
    {4096 + 1, "&Ok"},
    {4096 + 2, "&Prekli\xC4\x8Di"},
    {4096 + 3, "Pre&kini"},
    {4096 + 4, "Po&novi"},
    {4096 + 5, "&Ignoriraj"},
    {4096 + 6, "&Da"},
    {4096 + 7, "&Ne"},
    {4096 + 450, "Odstranjujem klju\xC4\x8D registra:\n"},
    {4096 + 451, "Odstranjujem datoteko:\n"},
    {4096 + 452,
     "Odstranjevanje kon\xC4\x8D"
     "ano!\nNekateri elementi morda niso bili odstranjeni. "
     "Odstranite jih lahko ro\xC4\x8Dno."},
    {4096 + 650, "Napaka"},
    {4096 + 651,
     "Datoteke \"Log\" ni mogo\xC4\x8D"
     "e najti! Odstranjevanja ni mogo\xC4\x8D"
     "e nadaljevati"},
    {4096 + 800, "Vpra\xC5\xA1\x61nje"},
    {4096 + 801,
     "\"Vistarium v1.2\" bo odstranjen z va\xC5\xA1\x65ga ra\xC4\x8Dunalnika. "
     "Ali \xC5\xBE\x65lite nadaljevati?"},
};

// Computed here because other files see the array without its size; it follows added rows by
// itself.
const size_t kRemoverTextCount = sizeof kRemoverTexts / sizeof kRemoverTexts[0];
