/* 既定の設定値 */
COMMIT;
