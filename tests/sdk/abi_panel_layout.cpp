// The panel services: the services record, drawing functions, display
// metrics and display record, a control, the value record and the control
// descriptors. A union's members all begin at its start, so each member is
// listed under a name of its own for the union (a view of it).
#include "sdk/lwpanel.h"
#include "tests/sdk/abi_layout.h"

// Fixes the layouts of the panel records, first the service and drawing tables, then the value
// union and the control descriptor union with their members. Each union member is first checked as
// a record of its own and then again as a view at offset 0 of the union. The order test groups
// fields by the record name as it is spelled, which is why a typedef is enough to give a view its
// own group.
ABI_RECORD(LWPanelServices, 52);
ABI_FIELD(LWPanelServices, create, 0, 4);
ABI_FIELD(LWPanelServices, destroy, 4, 4);
ABI_FIELD(LWPanelServices, open, 8, 4);
ABI_FIELD(LWPanelServices, handle, 12, 4);
ABI_FIELD(LWPanelServices, draw, 16, 4);
ABI_FIELD(LWPanelServices, close, 20, 4);
ABI_FIELD(LWPanelServices, get, 24, 4);
ABI_FIELD(LWPanelServices, set, 28, 4);
ABI_FIELD(LWPanelServices, add_control, 32, 4);
ABI_FIELD(LWPanelServices, next_control, 36, 4);
ABI_FIELD(LWPanelServices, draw_funcs, 40, 4);
ABI_FIELD(LWPanelServices, user_data, 44, 4);
ABI_FIELD(LWPanelServices, global_function, 48, 4);

ABI_RECORD(LWPanelDrawFuncs, 36);
ABI_FIELD(LWPanelDrawFuncs, draw_pixel, 0, 4);
ABI_FIELD(LWPanelDrawFuncs, draw_rgb_pixel, 4, 4);
ABI_FIELD(LWPanelDrawFuncs, draw_line, 8, 4);
ABI_FIELD(LWPanelDrawFuncs, draw_box, 12, 4);
ABI_FIELD(LWPanelDrawFuncs, draw_rgb_box, 16, 4);
ABI_FIELD(LWPanelDrawFuncs, draw_border, 20, 4);
ABI_FIELD(LWPanelDrawFuncs, text_width, 24, 4);
ABI_FIELD(LWPanelDrawFuncs, draw_text, 28, 4);
ABI_FIELD(LWPanelDrawFuncs, display_metrics, 32, 4);

// Eight 4-byte fields, 32 bytes in all.
ABI_RECORD(LWPanelDisplayMetrics, 32);
ABI_FIELD(LWPanelDisplayMetrics, width, 0, 4);
ABI_FIELD(LWPanelDisplayMetrics, height, 4, 4);
ABI_FIELD(LWPanelDisplayMetrics, pixel_width, 8, 4);
ABI_FIELD(LWPanelDisplayMetrics, pixel_height, 12, 4);
ABI_FIELD(LWPanelDisplayMetrics, max_colours, 16, 4);
ABI_FIELD(LWPanelDisplayMetrics, depth, 20, 4);
ABI_FIELD(LWPanelDisplayMetrics, text_height, 24, 4);
ABI_FIELD(LWPanelDisplayMetrics, text_ascent, 28, 4);

ABI_RECORD(LWPanelHostDisplay, 8);
ABI_FIELD(LWPanelHostDisplay, instance, 0, 4);
ABI_FIELD(LWPanelHostDisplay, window, 4, 4);

ABI_RECORD(LWPanelControl, 16);
ABI_FIELD(LWPanelControl, draw, 0, 4);
ABI_FIELD(LWPanelControl, get, 4, 4);
ABI_FIELD(LWPanelControl, set, 8, 4);
ABI_FIELD(LWPanelControl, host_data, 12, 4);

// ---- the value record ----

ABI_RECORD(LWValueText, 12);
// Each member of the value union starts with its type at offset 0, so the type lies in the same
// four bytes whichever member is in use.
ABI_FIELD(LWValueText, type, 0, 4);
ABI_FIELD(LWValueText, buffer, 4, 4);
ABI_FIELD(LWValueText, size, 8, 4);

ABI_RECORD(LWValueInt, 12);
ABI_FIELD(LWValueInt, type, 0, 4);
ABI_FIELD(LWValueInt, value, 4, 4);
ABI_FIELD(LWValueInt, default_value, 8, 4);

ABI_RECORD(LWValueFloat, 24);
ABI_FIELD(LWValueFloat, type, 0, 4);
// Starts at 8 and not 4, because an 8-byte field is aligned to 8; bytes 4 to 7 are padding.
ABI_FIELD(LWValueFloat, value, 8, 8);
ABI_FIELD(LWValueFloat, default_value, 16, 8);

ABI_RECORD(LWValueIntVector, 20);
ABI_FIELD(LWValueIntVector, type, 0, 4);
// Three 4-byte elements, 4 to 16. The default that follows is a single element, not one for each
// component.
ABI_FIELD(LWValueIntVector, value, 4, 12);
ABI_FIELD(LWValueIntVector, default_value, 16, 4);

ABI_RECORD(LWValueFloatVector, 40);
ABI_FIELD(LWValueFloatVector, type, 0, 4);
// Three 8-byte elements from 8 to 32, after four bytes of padding; again one default serves all
// three.
ABI_FIELD(LWValueFloatVector, value, 8, 24);
ABI_FIELD(LWValueFloatVector, default_value, 32, 8);

ABI_RECORD(LWValueCustom, 20);
ABI_FIELD(LWValueCustom, type, 0, 4);
ABI_FIELD(LWValueCustom, value, 4, 16);

// A union is as large as its largest member, here the float vector with 40 bytes.
ABI_RECORD(LWPanelValue, 40);
ABI_FIELD(LWPanelValue, type, 0, 4);
// A second name for the same type. Listed under the plain name, the text at 0 would come after the
// type that ends at 4, and the order test would report an overlap.
typedef LWPanelValue LWPanelValueAsText;
// Each view needs a size line too, since the order test stops at a name that has fields but no
// record entry.
ABI_RECORD(LWPanelValueAsText, 40);
ABI_FIELD(LWPanelValueAsText, text, 0, 12);
typedef LWPanelValue LWPanelValueAsInt;
ABI_RECORD(LWPanelValueAsInt, 40);
ABI_FIELD(LWPanelValueAsInt, integer, 0, 12);
typedef LWPanelValue LWPanelValueAsFloat;
ABI_RECORD(LWPanelValueAsFloat, 40);
ABI_FIELD(LWPanelValueAsFloat, real, 0, 24);
typedef LWPanelValue LWPanelValueAsIntVector;
ABI_RECORD(LWPanelValueAsIntVector, 40);
ABI_FIELD(LWPanelValueAsIntVector, int_vector, 0, 20);
typedef LWPanelValue LWPanelValueAsFloatVector;
ABI_RECORD(LWPanelValueAsFloatVector, 40);
// The one view that fills the union, 0 to 40; growing this member would grow the panel value and
// all its views.
ABI_FIELD(LWPanelValueAsFloatVector, real_vector, 0, 40);
typedef LWPanelValue LWPanelValueAsCustom;
ABI_RECORD(LWPanelValueAsCustom, 40);
ABI_FIELD(LWPanelValueAsCustom, custom, 0, 20);

// ---- control descriptors ----

ABI_RECORD(LWStringDesc, 8);
// The descriptors also begin with their type at offset 0, as the value members do.
ABI_FIELD(LWStringDesc, type, 0, 4);
ABI_FIELD(LWStringDesc, width, 4, 4);

ABI_RECORD(LWChoiceDesc, 12);
ABI_FIELD(LWChoiceDesc, type, 0, 4);
ABI_FIELD(LWChoiceDesc, items, 4, 4);
ABI_FIELD(LWChoiceDesc, vertical, 8, 4);

ABI_RECORD(LWTextDesc, 8);
ABI_FIELD(LWTextDesc, type, 0, 4);
ABI_FIELD(LWTextDesc, lines, 4, 4);

// Four 4-byte fields: the limits take 4 bytes each, so the record has no gaps.
ABI_RECORD(LWRangeDesc, 16);
ABI_FIELD(LWRangeDesc, type, 0, 4);
ABI_FIELD(LWRangeDesc, width, 4, 4);
ABI_FIELD(LWRangeDesc, min, 8, 4);
ABI_FIELD(LWRangeDesc, max, 12, 4);

ABI_RECORD(LWAreaDesc, 12);
ABI_FIELD(LWAreaDesc, type, 0, 4);
ABI_FIELD(LWAreaDesc, width, 4, 4);
ABI_FIELD(LWAreaDesc, height, 8, 4);

// Six 4-byte fields make 24 bytes, which the list box descriptor equals and no other descriptor
// exceeds. These two set the size of the union below.
ABI_RECORD(LWItemDesc, 24);
ABI_FIELD(LWItemDesc, type, 0, 4);
ABI_FIELD(LWItemDesc, global, 4, 4);
ABI_FIELD(LWItemDesc, item_type, 8, 4);
ABI_FIELD(LWItemDesc, list, 12, 4);
ABI_FIELD(LWItemDesc, count, 16, 4);
ABI_FIELD(LWItemDesc, width, 20, 4);

ABI_RECORD(LWPopupDesc, 16);
ABI_FIELD(LWPopupDesc, type, 0, 4);
ABI_FIELD(LWPopupDesc, width, 4, 4);
ABI_FIELD(LWPopupDesc, count, 8, 4);
ABI_FIELD(LWPopupDesc, name, 12, 4);

ABI_RECORD(LWListBoxDesc, 24);
ABI_FIELD(LWListBoxDesc, type, 0, 4);
ABI_FIELD(LWListBoxDesc, width, 4, 4);
ABI_FIELD(LWListBoxDesc, visible_rows, 8, 4);
ABI_FIELD(LWListBoxDesc, top, 12, 4);
ABI_FIELD(LWListBoxDesc, count, 16, 4);
ABI_FIELD(LWListBoxDesc, name, 20, 4);

// Every view below repeats the full 24 bytes as its record size, while its field line gives the
// smaller size of the member itself.
ABI_RECORD(LWPanelControlDesc, 24);
ABI_FIELD(LWPanelControlDesc, type, 0, 4);
// The same aliasing as for the value views, so that members which all start at 0 are not compared
// with one another.
typedef LWPanelControlDesc LWPanelControlDescAsString;
ABI_RECORD(LWPanelControlDescAsString, 24);
ABI_FIELD(LWPanelControlDescAsString, string, 0, 8);
typedef LWPanelControlDesc LWPanelControlDescAsChoice;
ABI_RECORD(LWPanelControlDescAsChoice, 24);
ABI_FIELD(LWPanelControlDescAsChoice, choice, 0, 12);
typedef LWPanelControlDesc LWPanelControlDescAsText;
ABI_RECORD(LWPanelControlDescAsText, 24);
ABI_FIELD(LWPanelControlDescAsText, text, 0, 8);
typedef LWPanelControlDesc LWPanelControlDescAsRange;
ABI_RECORD(LWPanelControlDescAsRange, 24);
ABI_FIELD(LWPanelControlDescAsRange, range, 0, 16);
typedef LWPanelControlDesc LWPanelControlDescAsArea;
ABI_RECORD(LWPanelControlDescAsArea, 24);
ABI_FIELD(LWPanelControlDescAsArea, area, 0, 12);
typedef LWPanelControlDesc LWPanelControlDescAsItem;
ABI_RECORD(LWPanelControlDescAsItem, 24);
ABI_FIELD(LWPanelControlDescAsItem, item, 0, 24);
typedef LWPanelControlDesc LWPanelControlDescAsPopup;
ABI_RECORD(LWPanelControlDescAsPopup, 24);
ABI_FIELD(LWPanelControlDescAsPopup, popup, 0, 16);
// Fills the union from 0 to 24, like the item view; a new field in either would change the size of
// every view.
typedef LWPanelControlDesc LWPanelControlDescAsListBox;
ABI_RECORD(LWPanelControlDescAsListBox, 24);
ABI_FIELD(LWPanelControlDescAsListBox, list_box, 0, 24);
