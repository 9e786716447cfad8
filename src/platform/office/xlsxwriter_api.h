#pragma once
// libxlsxwriter, loaded on first use with its own zip library bound first. QuaZip exports zip
// functions of the same names but other layouts; linked side by side, one library's calls would
// land in the other's and crash. Loaded apart, each keeps its own.
#include <xlsxwriter.h>

namespace voffice {

#define VR_LXW_FUNCTIONS(X)                                                                                   \
    X(workbook_new_opt) X(workbook_add_worksheet) X(workbook_add_format) X(workbook_close)                   \
    X(workbook_define_name) X(lxw_strerror) X(format_set_bold) X(format_set_italic) X(format_set_underline)  \
    X(format_set_font_name) X(format_set_font_size) X(format_set_font_color) X(format_set_pattern)           \
    X(format_set_bg_color) X(format_set_num_format) X(format_set_align) X(format_set_text_wrap)              \
    X(format_set_border) X(worksheet_set_column_opt) X(worksheet_set_row_opt) X(worksheet_write_string)      \
    X(worksheet_write_number) X(worksheet_write_formula) X(worksheet_write_boolean) X(worksheet_write_blank) \
    X(worksheet_merge_range) X(worksheet_set_margins) X(worksheet_set_landscape) X(worksheet_set_h_pagebreaks) \
    X(worksheet_set_v_pagebreaks) \
    X(worksheet_insert_image_buffer_opt)

struct LxwApi {
#define VR_LXW_MEMBER(name) decltype(&::name) name = nullptr;
    VR_LXW_FUNCTIONS(VR_LXW_MEMBER)
#undef VR_LXW_MEMBER
};

// The loaded library; null when it is not installed (the error says so).
const LxwApi* Lxw(QString* error = nullptr);

} // namespace voffice
