-- File-manager database (hxfileman.fdb): backup files passing between the
-- data server and a client as large objects.
-- Dialect 3, default character set SJIS_0208. Kept in UTF-8; the schema tool
-- converts it to CP932 and runs it through isql with SJIS_0208.

-- CONTENT_ID is "HXZ_" followed by the operator code.
CREATE TABLE FILETRANS (
  CONTENT_ID VARCHAR(40) CHARACTER SET ASCII NOT NULL,
  CONTENT    BLOB SUB_TYPE 0 SEGMENT SIZE 1024,
  CONSTRAINT PK_FILETRANS PRIMARY KEY (CONTENT_ID)
);
COMMIT;
