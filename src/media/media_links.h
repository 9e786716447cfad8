#pragma once
// Puts the pictures and attachments into the links the record windows call: the thumbnail list of
// a record's picture tab, its commands, the gallery page of the attachment list and the opening of
// an attachment row.
namespace mdlDraw {

void InstallMediaLinks();

} // namespace mdlDraw
