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

-- A file of the server's work folder as a blob, and a blob written to such a
-- file (external routines of the module hxfileops; other paths are refused).
SET TERM ^ ;
CREATE FUNCTION SP_FILETOBLOB (
  FILEPATH VARCHAR(1024) CHARACTER SET NONE)
RETURNS BLOB SUB_TYPE 0
EXTERNAL NAME 'hxfileops!file_to_blob' ENGINE UDR^

-- Returns the number of bytes written.
CREATE FUNCTION SP_BLOBTOFILE (
  FILEPATH VARCHAR(1024) CHARACTER SET NONE,
  CONTENT  BLOB SUB_TYPE 0)
RETURNS BIGINT
EXTERNAL NAME 'hxfileops!blob_to_file' ENGINE UDR^
SET TERM ; ^
COMMIT;
