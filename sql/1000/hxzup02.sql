/* 印刷設定用の表 */
COMMIT;
