/* 承認用の表 */
COMMIT;
