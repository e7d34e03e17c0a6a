// Stands in for a library half that has no sources yet.
