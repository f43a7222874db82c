/* Menu rights by program: names of the job levels; the rights by program are rebuilt from the old positions after this file. */
CREATE TABLE LEVELNAME (
  LEVELNO INTEGER NOT NULL,
  NAME    VARCHAR(20) DEFAULT '',
  CONSTRAINT PK_LEVELNAME PRIMARY KEY (LEVELNO)
);
DELETE FROM JOBCONTROL2;
COMMIT;
