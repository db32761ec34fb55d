/* A source for the fixture's libraries, never compiled. */
