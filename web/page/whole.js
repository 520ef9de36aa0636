// The last line of tumblewick.js: a loader that ran to here arrived whole (page.js).
Module.twWhole = true;
